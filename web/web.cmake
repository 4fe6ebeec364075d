# The WebAssembly build (scripts/build-web.sh, Debian's emscripten) as part of the native build, and
# its tests: the package in node against the native tools, the demo page in headless Chromium.
find_program(KELVARA_EMCMAKE emcmake)
find_program(KELVARA_NODE node)
if(NOT KELVARA_EMCMAKE OR NOT KELVARA_NODE)
  message(FATAL_ERROR "The web build needs emscripten and node (scripts/install-deps.sh installs them); "
                      "-DKELVARA_WEB=OFF leaves it out")
endif()

set(KELVARA_WEB_DIR ${CMAKE_BINARY_DIR}/web)
# Runs every build; the emscripten build inside is incremental.
add_custom_target(kelvara_web ALL
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-web.sh ${KELVARA_WEB_DIR}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  BYPRODUCTS ${KELVARA_WEB_DIR}/package/kelvara_core.wasm
  USES_TERMINAL
  COMMENT "WebAssembly build of the core, the kelvara package and the demo page")

# Both run as plain node scripts (node:test), so that the browser test's exit code 77 reaches CTest.
add_test(NAME test_web_package COMMAND ${KELVARA_NODE} ${PROJECT_SOURCE_DIR}/web/test/package.test.mjs)
set_tests_properties(test_web_package PROPERTIES TIMEOUT 600 ENVIRONMENT
  "KELVARA_PACKAGE=${KELVARA_WEB_DIR}/package;KELVARA_GEN=$<TARGET_FILE:kelvara-gen>;KELVARA_ROUTE=$<TARGET_FILE:kelvara-route>;KELVARA_DATA=${PROJECT_SOURCE_DIR}/tests/data")
add_test(NAME test_web_browser COMMAND ${KELVARA_NODE} ${PROJECT_SOURCE_DIR}/web/test/browser.test.mjs)
# Skipped (77) only where Chromium cannot start; the test says so in one line.
set_tests_properties(test_web_browser PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 ENVIRONMENT
  "KELVARA_DEMO=${KELVARA_WEB_DIR}/demo;KELVARA_GEN=$<TARGET_FILE:kelvara-gen>;KELVARA_SCREENSHOT=${KELVARA_WEB_DIR}/demo-screenshot.png")
