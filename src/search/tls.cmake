# TLS over our non-blocking sockets (OpenSSL 3).
target_sources(zozevor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TlsStream.cpp ${CMAKE_CURRENT_LIST_DIR}/TlsStream.h)
