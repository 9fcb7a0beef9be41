# The core windows: message boxes and modal windows, the error box, the base window and the
# login windows. Included by core/CMakeLists.txt.
add_library(tw_core STATIC
    Ui.cpp Ui.h
    FileDialogs.cpp FileDialogs.h
    WindowRegistry.cpp WindowRegistry.h
    Application.cpp Application.h
    Look.cpp Look.h
    MenuRights.cpp
    EditHelpers.cpp EditHelpers.h
    LineGrid.cpp LineGrid.h
    uBase.cpp uBase.h
    uLogin.cpp uLogin.h
    uAgainLogin.cpp uAgainLogin.h
    uUpdatePassword.cpp uUpdatePassword.h
)
target_link_libraries(tw_core PUBLIC tw_base Qt6::Widgets)
target_link_libraries(tw_app_layers INTERFACE tw_core)

