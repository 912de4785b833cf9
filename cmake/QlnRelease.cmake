# The release's facts, each read from the one file that holds it, for every
# folder that shows them: the package, the manual pages, qln72t --version.
#
#   QLN_DEB_VERSION, QLN_RELEASE_DATE, QLN_RELEASE_MONTH, QLN_PACKAGE_MAINTAINER
#       from packaging/debian/changelog (its top entry is the release)
#   QLN_COPYRIGHT ("2026 Tavolen"), QLN_LICENSE (the licence's name) and
#   QLN_LICENSE_TEXT (its text, one line a line)
#       from packaging/debian/copyright
set(QLN_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set(QLN_COPYRIGHT_FILE ${PROJECT_SOURCE_DIR}/packaging/debian/copyright)
set(QLN_DEB_RELEASE 1)
set(QLN_DEB_VERSION ${PROJECT_VERSION}-${QLN_DEB_RELEASE})

# The Debian changelog is the release history: its top entry must be the
# version being built, and it names the maintainer and the release date.
file(STRINGS ${QLN_CHANGELOG} changelog_lines ENCODING UTF-8)
list(GET changelog_lines 0 changelog_top)
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(${QLN_DEB_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog starts with \"${changelog_top}\"; "
        "add an entry for ${PROJECT_NAME} (${QLN_DEB_VERSION}) on top")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
    if(line MATCHES "^ -- (.+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        set(maintainer "${CMAKE_MATCH_1}")
        set(day "${CMAKE_MATCH_2}")
        set(year "${CMAKE_MATCH_4}")
        set(QLN_RELEASE_MONTH "${CMAKE_MATCH_3} ${CMAKE_MATCH_4}") # the manual pages' footers
        list(FIND months "${CMAKE_MATCH_3}" month)
        math(EXPR month "${month} + 1")
        string(LENGTH "${day}" length)
        if(length EQUAL 1)
            set(day "0${day}")
        endif()
        if(month LESS 10)
            set(month "0${month}")
        endif()
        set(QLN_RELEASE_DATE "${year}-${month}-${day}")
        break()
    endif()
endforeach()
if(NOT QLN_RELEASE_DATE)
    message(FATAL_ERROR "packaging/debian/changelog: the top entry has no \" -- name <address>  date\" line")
endif()
set(QLN_PACKAGE_MAINTAINER "${maintainer}")

# The copyright file's "Files: *" paragraph: its holder and its licence, whose
# text is the paragraph's continuation lines (" ." stands for a blank line).
file(STRINGS ${QLN_COPYRIGHT_FILE} copyright_lines ENCODING UTF-8)
set(QLN_COPYRIGHT "")
set(QLN_LICENSE "")
set(QLN_LICENSE_TEXT "")
set(in_licence FALSE)
foreach(line IN LISTS copyright_lines)
    if(line MATCHES "^Copyright: *(.+)$" AND NOT QLN_COPYRIGHT)
        set(QLN_COPYRIGHT "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^License: *(.+)$" AND NOT QLN_LICENSE)
        set(QLN_LICENSE "${CMAKE_MATCH_1}")
        set(in_licence TRUE)
    elseif(in_licence AND line MATCHES "^ (.*)$")
        set(text "${CMAKE_MATCH_1}")
        if(text STREQUAL ".")
            set(text "")
        endif()
        list(APPEND QLN_LICENSE_TEXT "${text}")
    else()
        set(in_licence FALSE)
    endif()
endforeach()
if(NOT QLN_COPYRIGHT OR NOT QLN_LICENSE)
    message(FATAL_ERROR "packaging/debian/copyright: no \"Copyright:\" or \"License:\" field")
endif()
string(REGEX REPLACE "^[^<]*<([^>]+)>$" "\\1" QLN_BUG_ADDRESS "${QLN_PACKAGE_MAINTAINER}")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QLN_CHANGELOG} ${QLN_COPYRIGHT_FILE})
