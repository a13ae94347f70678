# The stand-in CD with one folder made far larger, for a stage run that must act while setup copies that
# folder: cmake -P large_cd.cmake with
#   FROM     the stand-in CD's folder
#   TO       the folder to make (emptied first)
#   FOLDER   the CD's folder to enlarge
#   SIZE     the bytes of the file added to it (a sparse file: it takes no room on this side)
# The CD's entries are links to the stand-in CD's; setup itself is a hard link, as setup looks for the CD
# beside the file it runs from, which the system names through any symbolic link.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}/${FOLDER}")
file(GLOB entries RELATIVE "${FROM}" "${FROM}/*")
foreach(entry IN LISTS entries)
    if(entry STREQUAL FOLDER)
        file(GLOB inside RELATIVE "${FROM}/${entry}" "${FROM}/${entry}/*")
        foreach(file IN LISTS inside)
            file(CREATE_LINK "${FROM}/${entry}/${file}" "${TO}/${entry}/${file}" SYMBOLIC)
        endforeach()
    elseif(entry STREQUAL "setup.exe")
        file(CREATE_LINK "${FROM}/${entry}" "${TO}/${entry}" COPY_ON_ERROR)
    else()
        file(CREATE_LINK "${FROM}/${entry}" "${TO}/${entry}" SYMBOLIC)
    endif()
endforeach()
execute_process(COMMAND truncate -s ${SIZE} "${TO}/${FOLDER}/large.bin" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot make ${TO}/${FOLDER}/large.bin")
endif()
