#include "../device.hpp"
#include <uriparser/Uri.h>

static const device::cases registered([] {
    device::add("uriParseSingleUriA", "URL of 77 characters", 1, [] {
        return [] {
            UriUriA uri;
            const char *error;
            uriParseSingleUriA(&uri, "https://operator:secret@camera-7.example:8443/axis/ptz/move.cgi?pan=12&zoom=3",
                               &error);
            uriFreeUriMembersA(&uri);
        };
    });
});
