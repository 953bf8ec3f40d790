# Configure-time settings of the kiosk programs. They end up as constants in a
# generated header (see build_settings/).

set(KIOSK_TEST_ORIGIN "https://app.tarnwell.test/" CACHE STRING
    "The kiosk web application's origin (https, final slash); its URLs are served from the resource folder")
