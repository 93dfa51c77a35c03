# Read by cpack before it makes the packages (CPackProject.cmake): every
# member of the .deb and of its two archives then carries one time, the time
# of the last commit, instead of the time of the build, so that the same
# commit gives the same bytes wherever and whenever it is built. A
# SOURCE_DATE_EPOCH set by whoever builds wins; an unpacked source archive,
# which has no history, carries the time of its commit in source-date-epoch.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "")
    execute_process(COMMAND git -C "${CPACK_ZANPORU_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
        file(STRINGS "${CPACK_ZANPORU_SOURCE_DIR}/assets/package/source-date-epoch" epoch
             LIMIT_COUNT 1)
    endif()
    if(epoch MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    else()
        message(WARNING "Neither the history nor the source archive gives the time of the "
                        "last commit: the package carries the time of this build.")
    endif()
endif()
