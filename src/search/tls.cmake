# TLS over our non-blocking sockets (OpenSSL 3), and the certificates the user trusts.
target_sources(zozevor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ByteStream.cpp ${CMAKE_CURRENT_LIST_DIR}/ByteStream.h
    ${CMAKE_CURRENT_LIST_DIR}/TlsStream.cpp ${CMAKE_CURRENT_LIST_DIR}/TlsStream.h
    ${CMAKE_CURRENT_LIST_DIR}/TrustFile.cpp ${CMAKE_CURRENT_LIST_DIR}/TrustFile.h)
