# Run with cmake -P: the addresses the build accepts and refuses.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/site_base_address.cmake)

set(accepted
    "https://www.qelvora.com" "http://127.0.0.1:47816" "https://qelvora.com:8443" "http://localhost" "https://a-b.example")
set(refused
    "" "www.qelvora.com" "ftp://www.qelvora.com" "https://" "https://www.qelvora.com/" "https://www.qelvora.com/hzp"
    "https://www.qelvora.com?x=1" "https://www.qelvora.com#top" "https://user@www.qelvora.com" "https://bad host"
    "https://-qelvora.com" "https://www.qelvora.com:" "javascript://x" "https://x.com%2F")

set(failures 0)
foreach(address IN LISTS accepted)
    qelvora_site_base_address_problem("${address}" problem)
    if(NOT problem STREQUAL "")
        message("refused, but should be accepted: ${address}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
foreach(address IN LISTS refused)
    qelvora_site_base_address_problem("${address}" problem)
    if(problem STREQUAL "")
        message("accepted, but should be refused: ${address}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} addresses judged wrongly")
endif()
