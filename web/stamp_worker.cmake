# Writes the page's service worker from its template: the list of the files it
# keeps, and the build's stamp, a digest of all of them, so that any change to
# any file gives a new worker and with it a new cache.
#   cmake -DTEMPLATE=service-worker.js -DOUTPUT=site/service-worker.js
#         -DSITE=site -DFILES=index.html,page.css,... -P stamp_worker.cmake
string(REPLACE "," ";" files "${FILES}")
set(digests "")
set(quoted "'./'")
foreach(file IN LISTS files)
    file(SHA256 "${SITE}/${file}" digest)
    string(APPEND digests "${file} ${digest}\n")
    string(APPEND quoted ", '${file}'")
endforeach()
string(SHA256 stamp "${digests}")
string(SUBSTRING "${stamp}" 0 16 ZANPORU_BUILD)
set(ZANPORU_FILES "${quoted}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
