// The frame's calls into the host's display object, through its virtual slots only: the driver links
// nothing of the host. Kept in one file so that the sanitizer build can leave out its type check here (the
// display's type information lives in the host program, not in the driver).
#include "display/ddraw_display.h"
#include "render/render_context.h"

int32_t tRenderContext::DisplayWidth() {
    return display ? display->GetWidth() : 320;
}

int32_t tRenderContext::DisplayHeight() {
    return display ? display->GetHeight() : 200;
}

tDDSurface* tRenderContext::FetchBackSurface() {
    return display ? display->GetBackSurface() : nullptr;
}
