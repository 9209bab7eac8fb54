# Writes the read-me page: cmake -DMARKDOWN=<cmark-gfm> -DINPUT=README.md
# -DOUTPUT=.../index.html -DTITLE=<product name> -P readme.cmake
# cmark-gfm leaves raw HTML of the Markdown text out (its safe mode), so the
# page holds only what Markdown itself describes.
execute_process(
  COMMAND ${MARKDOWN} --extension table --extension autolink --extension strikethrough
          --to html ${INPUT}
  OUTPUT_VARIABLE body
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${MARKDOWN} failed on ${INPUT}: ${errors}")
endif()
file(WRITE ${OUTPUT}.new "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${TITLE}</title>
<style>
body { font-family: sans-serif; line-height: 1.5; max-width: 50em; margin: 2em auto; padding: 0 1em; }
img { max-width: 100%; }
code, pre { background: #f3f3f3; border-radius: 3px; }
code { padding: 0 .2em; }
pre { padding: .6em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: .3em .6em; text-align: left; vertical-align: top; }
</style>
</head>
<body>
${body}</body>
</html>
")
file(RENAME ${OUTPUT}.new ${OUTPUT})
