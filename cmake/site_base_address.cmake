# The site's address is a scheme (http or https) and a host with an optional
# port, and nothing after the host: every page address is it followed by a
# path of the program's own.
function(qelvora_site_base_address_problem address result)
    set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
    if(address MATCHES "^https?://${label}(\\.${label})*(:[0-9]+)?$")
        set(${result} "" PARENT_SCOPE)
    else()
        string(CONCAT problem
            "QELVORA_SITE_BASE_ADDRESS is \"${address}\": it must be http:// or https:// followed by a host "
            "(and an optional :port), with nothing after the host, not even a slash.")
        set(${result} "${problem}" PARENT_SCOPE)
    endif()
endfunction()
