# Run with cmake -P: the addresses the build accepts and refuses.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/site_base_address.cmake)

# Hosts at the lengths DNS allows and just past them: labels of 63 characters,
# names of 253.
string(REPEAT "a" 63 label63)
string(REPEAT "a" 64 label64)
set(host253 "${label63}.${label63}.${label63}.${label63}")
string(SUBSTRING "${host253}" 0 253 host253)
set(host254 "${host253}a")
string(REPEAT "a" 5000 host5000)

set(accepted
    "https://www.qelvora.com" "http://127.0.0.1:47816" "https://qelvora.com:8443" "http://localhost" "https://a-b.example"
    "http://localhost:1" "http://localhost:65535" "https://${label63}.example" "https://${host253}")
set(refused
    "" "www.qelvora.com" "ftp://www.qelvora.com" "https://" "https://www.qelvora.com/" "https://www.qelvora.com/hzp"
    "https://www.qelvora.com?x=1" "https://www.qelvora.com#top" "https://user@www.qelvora.com" "https://bad host"
    "https://-qelvora.com" "https://www.qelvora.com:" "javascript://x" "https://x.com%2F"
    "http://localhost:0" "http://localhost:00000" "http://localhost:65536" "http://localhost:99999999"
    "http://localhost:000000000000000000080" "https://${label64}.example" "https://${host254}" "https://${host5000}")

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
# Each refusal names what is wrong, so that the one configuring can mend it.
set(named_problems
    "http://localhost:0" "port must be a number from 1 to 65535"
    "http://localhost:99999999" "port must be a number from 1 to 65535"
    "https://${label64}.example" "each of its dot-separated labels at most 63"
    "https://${host5000}" "host of 5000 characters"
    "https://www.qelvora.com/" "nothing after the host")
while(named_problems)
    list(POP_FRONT named_problems address expected)
    qelvora_site_base_address_problem("${address}" problem)
    string(FIND "${problem}" "${expected}" found)
    if(found LESS 0)
        message("the refusal of ${address} does not say \"${expected}\": ${problem}")
        math(EXPR failures "${failures} + 1")
    endif()
endwhile()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} addresses judged wrongly")
endif()
