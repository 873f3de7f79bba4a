// Preloaded into a test run under X: takes the GLX extension named by $QZ_HIDE_GLX_EXTENSION out of
// the server's GLX strings, as Mesa's GLX reads them, so that the context's GLX does not offer it
// (as drivers outside Mesa do not offer GLX_MESA_copy_sub_buffer).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

char* xcb_glx_query_server_string_string(const void* reply) {
    static char* (*string)(const void*);
    static int (*length)(const void*);
    if (!string) {
        // The X client library GLX loads, not a copy of our own.
        void* xcbGlx = dlopen("libxcb-glx.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!xcbGlx) abort();
        string = (char* (*)(const void*))dlsym(xcbGlx, "xcb_glx_query_server_string_string");
        length = (int (*)(const void*))dlsym(xcbGlx, "xcb_glx_query_server_string_string_length");
        if (!string || !length) abort();
    }
    char* s = string(reply);
    const char* hide = getenv("QZ_HIDE_GLX_EXTENSION");
    const int n = length(reply);
    const size_t k = hide ? strlen(hide) : 0;
    if (k == 0 || n <= 0) return s;
    // The reply's length stays: the name's bytes are closed up and the end filled with NULs.
    for (char* p = s; (p = memmem(p, (size_t)(s + n - p), hide, k)) != NULL;) {
        const int whole = (p == s || p[-1] == ' ') && (p + k == s + n || p[k] == ' ' || p[k] == '\0');
        if (!whole) {
            p += k;
            continue;
        }
        memmove(p, p + k, (size_t)(s + n - (p + k)));
        memset(s + n - k, 0, k);
    }
    return s;
}
