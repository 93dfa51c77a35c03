# Copies the few files of the hashing library that network.js imports into
# the page's folder, each named hashes-<name>, with the library's imports of
# one another renamed so: cmake -DFROM=<the library's folder> -DTO=<the site>
# -P copy_hashes.cmake.
set(names sha2 hmac _md _u64 utils)
file(READ ${FROM}/package.json package)
string(JSON version GET "${package}" version)
file(READ ${FROM}/LICENSE licence)
foreach(name IN LISTS names)
    file(READ ${FROM}/${name}.js text)
    foreach(other IN LISTS names)
        string(REPLACE "\"./${other}.js\"" "\"./hashes-${other}.js\"" text "${text}")
    endforeach()
    file(WRITE ${TO}/hashes-${name}.js.new "/*! @noble/hashes ${version}, ${name}.js\n\n${licence}*/\n${text}")
    file(COPY_FILE ${TO}/hashes-${name}.js.new ${TO}/hashes-${name}.js ONLY_IF_DIFFERENT)
    file(REMOVE ${TO}/hashes-${name}.js.new)
endforeach()
