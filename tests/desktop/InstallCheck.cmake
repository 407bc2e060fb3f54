# Installs the build BUILD into PREFIX, as a packager would, and checks that every file the
# desktop and the user look for is there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()
set(expected
    bin/zozevor
    bin/zozevor-find
    share/man/man1/zozevor.1
    share/man/man1/zozevor-find.1
    share/applications/zozevor.desktop
    share/mime/packages/zozevor.xml
    share/metainfo/org.veduzud.zozevor.metainfo.xml
    share/icons/hicolor/scalable/apps/zozevor.svg)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/zozevor.png)
endforeach()
set(missing "")
foreach(file ${expected})
    if(NOT EXISTS ${PREFIX}/${file})
        string(APPEND missing "  ${file}\n")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not installed:\n${missing}")
endif()
# Each PNG is as large as the folder it is in says.
foreach(size 16 32 48 64 128 256)
    file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/zozevor.png header
         LIMIT 24 HEX)
    # The signature (8 bytes), the IHDR chunk's length and name (8), then the width (4).
    string(SUBSTRING "${header}" 32 8 width_hex)
    math(EXPR width "0x${width_hex}")
    if(NOT width EQUAL size)
        message(FATAL_ERROR "the ${size}x${size} icon is ${width} pixels wide")
    endif()
endforeach()
# The installed metainfo, desktop entry and icons as software centres find them together.
execute_process(COMMAND appstreamcli validate-tree --no-net ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree failed (${status}):\n${out}${err}")
endif()
