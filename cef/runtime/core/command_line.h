// The command line implementation and the process-wide command line.

#ifndef CEF_RUNTIME_CORE_COMMAND_LINE_H_
#define CEF_RUNTIME_CORE_COMMAND_LINE_H_

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_command_line.h"

namespace runtime::core {

// Chromium's POSIX command line: argv[0] is the program; "--name",
// "--name=value", "-name" and "-name=value" are switches (a later switch of
// the same name replaces the value); a bare "--" ends the switches and is
// itself the first argument; every other word is an argument. Switches
// appended later go before the arguments. Thread safe.
class CommandLineImpl : public CefCommandLine {
 public:
  CommandLineImpl();
  CommandLineImpl(const CommandLineImpl&) = delete;
  CommandLineImpl& operator=(const CommandLineImpl&) = delete;

  void SetReadOnly(bool read_only);

  // UTF-8 access for the runtime.
  std::vector<std::string> Argv() const;
  bool HasSwitchUtf8(const std::string& name) const;
  std::string SwitchValueUtf8(const std::string& name) const;
  std::map<std::string, std::string> SwitchesUtf8() const;
  std::vector<std::string> ArgumentsUtf8() const;

  // CefCommandLine methods.
  bool IsValid() override;
  bool IsReadOnly() override;
  CefRefPtr<CefCommandLine> Copy() override;
  void InitFromArgv(int argc, const char* const* argv) override;
  void InitFromString(const CefString& command_line) override;
  void Reset() override;
  void GetArgv(std::vector<CefString>& argv) override;
  CefString GetCommandLineString() override;
  CefString GetProgram() override;
  void SetProgram(const CefString& program) override;
  bool HasSwitches() override;
  bool HasSwitch(const CefString& name) override;
  CefString GetSwitchValue(const CefString& name) override;
  void GetSwitches(SwitchMap& switches) override;
  void AppendSwitch(const CefString& name) override;
  void AppendSwitchWithValue(const CefString& name,
                             const CefString& value) override;
  bool HasArguments() override;
  void GetArguments(ArgumentList& arguments) override;
  void AppendArgument(const CefString& argument) override;
  void PrependWrapper(const CefString& wrapper) override;

 private:
  ~CommandLineImpl() override = default;

  // Requires |mutex_|.
  void InitFromWords(const std::vector<std::string>& words);
  void AppendSwitchLocked(const std::string& switch_string,
                          const std::string& value);
  bool Writable() const;

  mutable std::mutex mutex_;
  bool read_only_ = false;
  // argv_[0] is the program; switches come before args_begin_.
  std::vector<std::string> argv_;
  size_t args_begin_ = 1;
  std::map<std::string, std::string> switches_;

  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

// Splits a command line string into words: blanks separate words, single
// and double quotes group, a backslash escapes the next character outside
// single quotes.
std::vector<std::string> SplitCommandLineString(const std::string& text);

// The process-wide command line (null until set).
CefRefPtr<CommandLineImpl> GlobalCommandLine();

// Sets the process-wide command line from |argc|/|argv| unless it is set
// already; returns it.
CefRefPtr<CommandLineImpl> InitGlobalCommandLine(int argc,
                                                 const char* const* argv);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_COMMAND_LINE_H_
