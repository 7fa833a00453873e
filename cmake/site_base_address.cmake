# The site's address is a scheme (http or https) and a host with an optional
# port, and nothing after the host: every page address is it followed by a
# path of the program's own. The host keeps to the lengths DNS allows and the
# port to the ones TCP has.
function(qelvora_site_base_address_problem address result)
    set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
    if(NOT address MATCHES "^https?://(${label}(\\.${label})*)(:([0-9]+))?$")
        string(CONCAT problem
            "QELVORA_SITE_BASE_ADDRESS is \"${address}\": it must be http:// or https:// followed by a host "
            "(and an optional :port), with nothing after the host, not even a slash.")
        set(${result} "${problem}" PARENT_SCOPE)
        return()
    endif()
    set(host "${CMAKE_MATCH_1}")
    set(port "${CMAKE_MATCH_6}")

    string(LENGTH "${host}" host_length)
    set(longest_label 0)
    string(REPLACE "." ";" labels "${host}")
    foreach(each IN LISTS labels)
        string(LENGTH "${each}" label_length)
        if(label_length GREATER longest_label)
            set(longest_label ${label_length})
        endif()
    endforeach()
    if(host_length GREATER 253 OR longest_label GREATER 63)
        string(CONCAT problem
            "QELVORA_SITE_BASE_ADDRESS has a host of ${host_length} characters whose longest label has "
            "${longest_label}: a host may have at most 253 characters, and each of its dot-separated labels "
            "at most 63.")
        set(${result} "${problem}" PARENT_SCOPE)
        return()
    endif()

    string(LENGTH "${port}" port_digits)
    if(NOT port STREQUAL "" AND (port_digits GREATER 5 OR port LESS 1 OR port GREATER 65535))
        string(CONCAT problem
            "QELVORA_SITE_BASE_ADDRESS is \"${address}\": its port must be a number from 1 to 65535, "
            "not ${port}.")
        set(${result} "${problem}" PARENT_SCOPE)
        return()
    endif()
    set(${result} "" PARENT_SCOPE)
endfunction()
