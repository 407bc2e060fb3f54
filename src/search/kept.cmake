# Listings kept after a search, searched again without the network, and their file form.
target_sources(zozevor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/KeptListing.cpp ${CMAKE_CURRENT_LIST_DIR}/KeptListing.h)
target_sources(zozevor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/KeptListingFile.cpp ${CMAKE_CURRENT_LIST_DIR}/KeptListingFile.h)
