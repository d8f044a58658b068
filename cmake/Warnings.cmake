# Warnings shared by every target. CI turns them into errors through the
# COMPILE_WARNING_AS_ERROR property set by its preset.
add_library(shapery_warnings INTERFACE)
target_compile_options(shapery_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
