// A shared library that looks like the plug-in but lacks its entry point.
extern "C" __attribute__((visibility("default"))) int iev_Library_make() {
    return 0;
}
