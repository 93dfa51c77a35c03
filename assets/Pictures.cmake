# The pictures built into the window and copied into the page: the same files
# for both, at one and two device pixels to a pixel, and the window icon.
set(ZANPORU_PICTURES ${CMAKE_CURRENT_LIST_DIR}/fish.ico)
foreach(picture banner board figure hit miss ship)
    list(APPEND ZANPORU_PICTURES
        ${CMAKE_CURRENT_LIST_DIR}/${picture}.gif ${CMAKE_CURRENT_LIST_DIR}/${picture}@2x.gif)
endforeach()
