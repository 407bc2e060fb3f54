# Builds a MIME database in WORK/mime from MIME_XML alone and checks that "*.fsl" names the type.
set(database ${WORK}/mime)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${database}/packages)
file(COPY ${MIME_XML} DESTINATION ${database}/packages)
# WORK as the data folder, so that the tool has nothing to say but faults of the type.
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} XDG_DATA_DIRS=${WORK}
                        update-mime-database ${database}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "update-mime-database failed (${status}):\n${out}${err}")
endif()
file(READ ${database}/globs2 globs)
if(NOT globs MATCHES "(^|\n)[0-9]+:application/x-zozevor-server-list:\\*\\.fsl(\n|$)")
    message(FATAL_ERROR "*.fsl is not a Zozevor server list:\n${globs}")
endif()
file(READ ${database}/subclasses subclasses)
if(NOT subclasses MATCHES "application/x-zozevor-server-list text/plain")
    message(FATAL_ERROR "a server list is no text file:\n${subclasses}")
endif()
