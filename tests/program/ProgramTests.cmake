# The program itself ended while typing: killed, signalled, cut off from its X server or its
# window destroyed by another client, then started again to recover the typing.
add_test(NAME velmora_recovery
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3
                 ${CMAKE_CURRENT_SOURCE_DIR}/tests/program/check_recovery.py
                 $<TARGET_FILE:velmora>)
# xvfb-run -a may give two runs started together the same display.
set_tests_properties(velmora_recovery PROPERTIES
                     RESOURCE_LOCK x_display TIMEOUT 300
                     ENVIRONMENT "QT_QPA_PLATFORM=xcb;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config")

# Saving while working in the real window: Ctrl+S, a close taken back with Esc, and Ctrl+O
# opening files in processes of their own.
add_test(NAME velmora_saving
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3
                 ${CMAKE_CURRENT_SOURCE_DIR}/tests/program/check_saving.py
                 $<TARGET_FILE:velmora>)
set_tests_properties(velmora_saving PROPERTIES
                     RESOURCE_LOCK x_display TIMEOUT 120
                     ENVIRONMENT "QT_QPA_PLATFORM=xcb;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config")
