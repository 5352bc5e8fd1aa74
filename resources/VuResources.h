#pragma once

// Registers the built-in resource collection (themes, style sheets, icons, images and
// fonts). The client library is static, so its resources are not registered by
// themselves: main() and every test call this once before touching a ":/" path. Calling
// it again does nothing.
void vuInitResources();
