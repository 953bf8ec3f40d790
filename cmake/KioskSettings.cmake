# Configure-time settings of the kiosk programs. They end up as constants in a
# generated header (see build_settings/).

set(KIOSK_TEST_ORIGIN "https://app.tarnwell.test/" CACHE STRING
    "The kiosk web application's origin (https, final slash); its URLs are served from the resource folder")

# Start URL of each program: "https://", a host, then "/student". kiosk-linux
# starts on the kiosk web origin, whose pages the resource folder can serve.
set(KIOSK_STARTUP_URL_LINUX "${KIOSK_TEST_ORIGIN}student" CACHE STRING
    "Start URL of kiosk-linux")
set(KIOSK_STARTUP_URL_BUILD_A "https://uat.customer.test/student" CACHE STRING
    "Start URL of kiosk-build-a")
set(KIOSK_STARTUP_URL_BUILD_B "https://assessment.customer.test/student" CACHE STRING
    "Start URL of kiosk-build-b")
set(KIOSK_STARTUP_URL_BUILD_C "https://release.tarnwell.test/student" CACHE STRING
    "Start URL of kiosk-build-c")

foreach(_variant LINUX BUILD_A BUILD_B BUILD_C)
  if(NOT KIOSK_STARTUP_URL_${_variant} MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?/student$")
    message(FATAL_ERROR "KIOSK_STARTUP_URL_${_variant} must be \"https://\", "
                        "a host name (and port) and \"/student\", nothing else")
  endif()
endforeach()

set(KIOSK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${KIOSK_GENERATED_DIR}/kiosk_settings/startup_urls.h
     @ONLY CONTENT [[
// Generated at configure time from KIOSK_STARTUP_URL_<program>.
#ifndef KIOSK_SETTINGS_STARTUP_URLS_H_
#define KIOSK_SETTINGS_STARTUP_URLS_H_

#define KIOSK_STARTUP_URL_LINUX "@KIOSK_STARTUP_URL_LINUX@"
#define KIOSK_STARTUP_URL_BUILD_A "@KIOSK_STARTUP_URL_BUILD_A@"
#define KIOSK_STARTUP_URL_BUILD_B "@KIOSK_STARTUP_URL_BUILD_B@"
#define KIOSK_STARTUP_URL_BUILD_C "@KIOSK_STARTUP_URL_BUILD_C@"

#endif  // KIOSK_SETTINGS_STARTUP_URLS_H_
]])

# Challenge-response keys and modulus, read from a key file. The default is a
# pair of test keys from the tree; a release build names its own file, kept
# outside the tree. The values are never printed.
set(KIOSK_CHALLENGE_KEY_FILE
    ${CMAKE_SOURCE_DIR}/build_settings/test_challenge_keys.txt CACHE FILEPATH
    "Key file of the challenge-response: challenge_key, answer_key, modulus")

function(kiosk_read_challenge_key_file file)
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    message(FATAL_ERROR "KIOSK_CHALLENGE_KEY_FILE: cannot read ${file}")
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY
               CMAKE_CONFIGURE_DEPENDS "${file}")
  file(STRINGS "${file}" _lines)
  foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "" OR _line MATCHES "^#")
      continue()
    endif()
    if(NOT _line MATCHES "^([a-z_]+)[ \t]*=[ \t]*([^ \t]*)$")
      message(FATAL_ERROR "${file}: a line is not of the form name = value")
    endif()
    set(_name ${CMAKE_MATCH_1})
    set(_value ${CMAKE_MATCH_2})
    if(_name STREQUAL "challenge_key" OR _name STREQUAL "answer_key")
      if(NOT _value MATCHES "^[0-9A-Fa-f]+$")
        message(FATAL_ERROR "${file}: ${_name} must be 64 hexadecimal digits")
      endif()
      string(LENGTH "${_value}" _length)
      if(NOT _length EQUAL 64)
        message(FATAL_ERROR "${file}: ${_name} must be 64 hexadecimal digits")
      endif()
      string(TOLOWER "${_value}" _value)
      string(REGEX REPLACE "(..)" "0x\\1, " _bytes "${_value}")
      string(REGEX REPLACE ", $" "" _bytes "${_bytes}")
      set(_${_name} "${_value}")
      set(_${_name}_bytes "${_bytes}")
    elseif(_name STREQUAL "modulus")
      if(NOT _value MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?$"
         OR _value GREATER 2147483647)
        message(FATAL_ERROR "${file}: modulus must be a decimal number from 1 to 2147483647")
      endif()
      set(_modulus "${_value}")
    else()
      message(FATAL_ERROR "${file}: unknown name ${_name}")
    endif()
  endforeach()
  foreach(_name challenge_key answer_key modulus)
    if(NOT DEFINED _${_name})
      message(FATAL_ERROR "${file}: ${_name} is missing")
    endif()
  endforeach()
  if(_challenge_key STREQUAL _answer_key)
    message(FATAL_ERROR "${file}: challenge_key and answer_key must differ")
  endif()
  set(KIOSK_CHALLENGE_KEY_BYTES "${_challenge_key_bytes}" PARENT_SCOPE)
  set(KIOSK_ANSWER_KEY_BYTES "${_answer_key_bytes}" PARENT_SCOPE)
  set(KIOSK_CHALLENGE_MODULUS "${_modulus}" PARENT_SCOPE)
endfunction()

kiosk_read_challenge_key_file("${KIOSK_CHALLENGE_KEY_FILE}")
file(CONFIGURE OUTPUT ${KIOSK_GENERATED_DIR}/kiosk_settings/challenge_keys.h
     @ONLY CONTENT [[
// Generated at configure time from KIOSK_CHALLENGE_KEY_FILE.
#ifndef KIOSK_SETTINGS_CHALLENGE_KEYS_H_
#define KIOSK_SETTINGS_CHALLENGE_KEYS_H_

#include <array>
#include <cstdint>

namespace kiosk_settings {

inline constexpr std::array<unsigned char, 32> kChallengeKey = {
    @KIOSK_CHALLENGE_KEY_BYTES@};
inline constexpr std::array<unsigned char, 32> kAnswerKey = {
    @KIOSK_ANSWER_KEY_BYTES@};
inline constexpr std::uint32_t kChallengeModulus = @KIOSK_CHALLENGE_MODULUS@;

}  // namespace kiosk_settings

#endif  // KIOSK_SETTINGS_CHALLENGE_KEYS_H_
]])
unset(KIOSK_CHALLENGE_KEY_BYTES)
unset(KIOSK_ANSWER_KEY_BYTES)
