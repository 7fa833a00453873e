# cmake -DPROGRAM=Qelvora.exe -DOBJDUMP=objdump -DMAX_KIB=N -P program_file_test.cmake
# The Windows program is one file a user downloads and runs: at most MAX_KIB KiB, needing no DLL beyond those
# every Windows from Vista on has.
cmake_policy(SET CMP0057 NEW)
set(windows_own_dlls advapi32 comctl32 comdlg32 gdi32 kernel32 msimg32 msvcrt ole32 oleaut32 shell32 shlwapi
    user32 version)

file(SIZE "${PROGRAM}" bytes)
math(EXPR limit "${MAX_KIB} * 1024")
if(bytes GREATER limit)
    math(EXPR kib "(${bytes} + 1023) / 1024")
    message(FATAL_ERROR "${PROGRAM} is ${bytes} bytes (${kib} KiB), more than ${MAX_KIB} KiB")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
    message(FATAL_ERROR "no imported DLL found in ${PROGRAM}: not a Windows program?")
endif()
foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: ([^ \r]+).*$" "\\1" file "${import}")
    string(REGEX REPLACE "\\.[dD][lL][lL]$" "" dll "${file}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST windows_own_dlls)
        message(FATAL_ERROR "${PROGRAM} needs ${file}, which Windows does not have")
    endif()
endforeach()
message(STATUS "${PROGRAM}: ${bytes} bytes, imports only Windows' own DLLs")
