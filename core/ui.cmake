# The core windows: message boxes and modal windows, the error box, the base window and the
# login windows. Included by core/CMakeLists.txt.
add_library(tw_core STATIC
    Ui.cpp Ui.h
    WindowRegistry.cpp WindowRegistry.h
    Application.cpp Application.h
    MenuRights.cpp
    EditHelpers.cpp EditHelpers.h
    uBase.cpp uBase.h
    uLogin.cpp uLogin.h
    uAgainLogin.cpp uAgainLogin.h
    uUpdatePassword.cpp uUpdatePassword.h
)
target_link_libraries(tw_core PUBLIC tw_base Qt6::Widgets)
target_link_libraries(tw_app_layers INTERFACE tw_core)

# registerAllWindows() names every layer's windows, so it is compiled into the program
# itself, once the program's target exists at the end of the top-level CMakeLists.txt.
function(tw_attach_app_windows)
  if(TARGET tallywick)
    target_sources(tallywick PRIVATE ${CMAKE_SOURCE_DIR}/core/AppWindows.cpp ${CMAKE_SOURCE_DIR}/core/AppWindows.h)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tw_attach_app_windows)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/script/CMakeLists.txt)
  add_subdirectory(script)
endif()
