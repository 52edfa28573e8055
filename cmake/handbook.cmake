# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the German handbook (docs/handbuch/*.md) to HTML with cmark-gfm: one page per file for
# the station to serve under /handbuch (its pictures beside it in bilder/), and all pages in one
# for the printed PDF. Headings get the ids GitHub gives them, so links between the pages work in
# both.
#   include(handbook.cmake) with CMARK, SOURCE, SHOTS, OUT and PAGES set, or
#   cmake -DCMARK=cmark-gfm -DSOURCE=docs/handbuch -DSHOTS=docs/screenshots -DOUT=DIR
#         -DPAGES=index,piloten,flugleiter,veranstalter -P handbook.cmake
string(REPLACE "," ";" PAGES "${PAGES}")

# The id GitHub gives a heading: lower case, blanks as "-", punctuation left out.
function(wellix_handbook_heading_id text out)
  string(TOLOWER "${text}" id)
  foreach(upper "Ä;ä" "Ö;ö" "Ü;ü")
    list(GET upper 0 from)
    list(GET upper 1 to)
    string(REPLACE "${from}" "${to}" id "${id}")
  endforeach()
  string(REGEX REPLACE "<[^>]*>" "" id "${id}")
  foreach(mark "„" "“" "–" "…" "›" "&quot;" "&amp;")
    string(REPLACE "${mark}" "" id "${id}")
  endforeach()
  string(REGEX REPLACE "[][!\"#$%&'()*+,./:;<=>?@\\^_`{|}~]" "" id "${id}")
  string(REPLACE " " "-" id "${id}")
  set(${out} "${id}" PARENT_SCOPE)
endfunction()

# One page's body: its HTML with ids on the headings, its title, and the pictures it shows.
function(wellix_handbook_render page html_out title_out pictures_out)
  execute_process(COMMAND "${CMARK}" --extension table --extension autolink --to html
                          "${SOURCE}/${page}.md"
                  OUTPUT_VARIABLE html RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmark-gfm failed on ${page}.md")
  endif()
  string(REGEX MATCH "<h1>([^<]*)</h1>" found "${html}")
  set(title "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "<h[23]>[^\n]*</h[23]>" headings "${html}")
  foreach(heading IN LISTS headings)
    string(REGEX MATCH "<h([23])>(.*)</h[23]>" found "${heading}")
    set(level "${CMAKE_MATCH_1}")
    wellix_handbook_heading_id("${CMAKE_MATCH_2}" id)
    string(REPLACE "${heading}" "<h${level} id=\"${id}\">${CMAKE_MATCH_2}</h${level}>" html
                   "${html}")
  endforeach()
  string(REGEX MATCHALL "src=\"\\.\\./screenshots/[a-z0-9-]+\\.png\"" shown "${html}")
  set(pictures)
  foreach(picture IN LISTS shown)
    string(REGEX REPLACE "src=\"\\.\\./screenshots/([a-z0-9-]+\\.png)\"" "\\1" name "${picture}")
    list(APPEND pictures "${name}")
  endforeach()
  set(${html_out} "${html}" PARENT_SCOPE)
  set(${title_out} "${title}" PARENT_SCOPE)
  set(${pictures_out} "${pictures}" PARENT_SCOPE)
endfunction()

set(head "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n")
set(HANDBOOK_PICTURES)
file(MAKE_DIRECTORY "${OUT}/bilder")
file(COPY "${SOURCE}/handbuch.css" DESTINATION "${OUT}")
set(nav "<nav aria-label=\"Handbuch\"><ul>\n")
foreach(page IN LISTS PAGES)
  wellix_handbook_render(${page} html title pictures)
  set(html_${page} "${html}")
  set(title_${page} "${title}")
  if(page STREQUAL "index")
    set(href "/handbuch")
  else()
    set(href "/handbuch/${page}")
  endif()
  string(APPEND nav "<li><a href=\"${href}\">${title}</a></li>\n")
  foreach(picture IN LISTS pictures)
    file(COPY "${SHOTS}/${picture}" DESTINATION "${OUT}/bilder")
    list(APPEND HANDBOOK_PICTURES "${picture}")
  endforeach()
endforeach()
string(APPEND nav "</ul></nav>\n")

set(print "${head}<title>Wellix – Handbuch</title>\n<link rel=\"stylesheet\" href=\"handbuch.css\">\n</head>\n<body class=\"print\">\n")
foreach(page IN LISTS PAGES)
  set(html "${html_${page}}")
  # Served: pages by name under /handbuch, pictures from bilder/.
  set(web "${html}")
  string(REGEX REPLACE "href=\"([a-z]+)\\.md#([^\"]*)\"" "href=\"/handbuch/\\1#\\2\"" web "${web}")
  string(REGEX REPLACE "href=\"([a-z]+)\\.md\"" "href=\"/handbuch/\\1\"" web "${web}")
  string(REPLACE "href=\"/handbuch/index" "href=\"/handbuch" web "${web}")
  string(REPLACE "src=\"../screenshots/" "src=\"/handbuch/bilder/" web "${web}")
  file(WRITE "${OUT}/${page}.html"
       "${head}<title>${title_${page}} – Wellix</title>\n<link rel=\"stylesheet\" href=\"/handbuch/handbuch.css\">\n</head>\n<body>\n<header>${nav}</header>\n<main>\n${web}</main>\n</body>\n</html>\n")
  # Printed: one document, each page a section, links within it.
  set(printed "${html}")
  string(REGEX REPLACE "href=\"[a-z]+\\.md#([^\"]+)\"" "href=\"#\\1\"" printed "${printed}")
  string(REGEX REPLACE "href=\"([a-z]+)\\.md\"" "href=\"#\\1\"" printed "${printed}")
  string(REPLACE "src=\"../screenshots/" "src=\"bilder/" printed "${printed}")
  string(APPEND print "<section id=\"${page}\">\n${printed}</section>\n")
endforeach()
string(APPEND print "</body>\n</html>\n")
file(WRITE "${OUT}/druck.html" "${print}")
list(REMOVE_DUPLICATES HANDBOOK_PICTURES)
