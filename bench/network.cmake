# The client over TLS through the network shaper at several round trips
# (figures in the README). Its own file so that scripts/bench.sh can build
# it against an older tree for the figures of before.
qt_add_executable(bench_network bench_network.cpp)
target_link_libraries(bench_network PRIVATE ruvo_test_support Qt6::WebEngineQuick)
