# Our FTP client over POSIX sockets: name look-up, control and data connections, listings.
target_sources(zozevor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FtpClient.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpClient.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpClientConnector.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpClientConnector.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpClientListing.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpConnector.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpControlChannel.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpControlChannel.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpDataConnector.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpDataConnector.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpDataListing.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpDataListing.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpFeatures.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpFeatures.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpLimits.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpStatListing.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpStatListing.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpStatPipeline.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpStatPipeline.h
    ${CMAKE_CURRENT_LIST_DIR}/FtpTransfer.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpTransfer.h
    ${CMAKE_CURRENT_LIST_DIR}/HostResolver.cpp ${CMAKE_CURRENT_LIST_DIR}/HostResolver.h
    ${CMAKE_CURRENT_LIST_DIR}/LineSplitter.cpp ${CMAKE_CURRENT_LIST_DIR}/LineSplitter.h
    ${CMAKE_CURRENT_LIST_DIR}/ListingNames.cpp ${CMAKE_CURRENT_LIST_DIR}/ListingNames.h
    ${CMAKE_CURRENT_LIST_DIR}/Socket.cpp ${CMAKE_CURRENT_LIST_DIR}/Socket.h
    ${CMAKE_CURRENT_LIST_DIR}/SocketAddress.cpp ${CMAKE_CURRENT_LIST_DIR}/SocketAddress.h)
