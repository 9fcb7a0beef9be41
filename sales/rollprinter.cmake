# The roll printer (ESC/POS receipts, the cash drawer, their transports) and quick product search.
find_package(Qt6 REQUIRED COMPONENTS Network)
target_sources(tw_sales PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/EscPosReceipt.cpp ${CMAKE_CURRENT_LIST_DIR}/EscPosReceipt.h
    ${CMAKE_CURRENT_LIST_DIR}/RollPrinter.cpp ${CMAKE_CURRENT_LIST_DIR}/RollPrinter.h
    ${CMAKE_CURRENT_LIST_DIR}/TillReceipt.cpp ${CMAKE_CURRENT_LIST_DIR}/TillReceipt.h
    ${CMAKE_CURRENT_LIST_DIR}/QuickSearch.cpp ${CMAKE_CURRENT_LIST_DIR}/QuickSearch.h
    ${CMAKE_CURRENT_LIST_DIR}/uQuickSearch.cpp ${CMAKE_CURRENT_LIST_DIR}/uQuickSearch.h
)
target_link_libraries(tw_sales PUBLIC Qt6::Network)
