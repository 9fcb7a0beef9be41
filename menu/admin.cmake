# Rights, system variables and database initialisation: windows of the system settings menu.
target_sources(tw_menu PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/RightsData.cpp ${CMAKE_CURRENT_LIST_DIR}/RightsData.h
    ${CMAKE_CURRENT_LIST_DIR}/SysVarsData.cpp ${CMAKE_CURRENT_LIST_DIR}/SysVarsData.h
    ${CMAKE_CURRENT_LIST_DIR}/uBaseRightSet.cpp ${CMAKE_CURRENT_LIST_DIR}/uBaseRightSet.h
    ${CMAKE_CURRENT_LIST_DIR}/uRightSet.cpp ${CMAKE_CURRENT_LIST_DIR}/uRightSet.h
    ${CMAKE_CURRENT_LIST_DIR}/uVarSet.cpp ${CMAKE_CURRENT_LIST_DIR}/uVarSet.h
    ${CMAKE_CURRENT_LIST_DIR}/uInitDatabase.cpp ${CMAKE_CURRENT_LIST_DIR}/uInitDatabase.h
)
