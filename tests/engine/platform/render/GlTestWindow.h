#pragma once

class CPlatformWindow;

// The hidden window of the GL test program; null without any GL context.
CPlatformWindow* GlTestWindow();
