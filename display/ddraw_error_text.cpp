// The texts of the DirectDraw results, shown in the "DirectDraw Error" box.
#include "display/ddraw_display.h"

namespace {

// Turns a DirectDraw result code into a fixed English sentence by searching a constant table from
// top to bottom. The lookup compares codes for exact equality and gives back the text of the first
// entry that matches, or one general sentence when none does, so a caller gets a printable string
// for whatever code it passes. A second entry point hands its argument to the same lookup and
// therefore gives the same answers. Nothing is written and no state is kept: the answer depends on
// the argument alone, and no call has to come before another.
struct ResultEntry {
    // The search key. It is matched as a whole value, not by its severity bit or its facility, so
    // each code needs an entry of its own. Keep the codes distinct: the array accepts a repeated
    // code without a word from the compiler, and the search stops at the first one, leaving the
    // later text unreachable. Different codes may share a text, as DDERR_OUTOFMEMORY and
    // DDERR_OUTOFVIDEOMEMORY do.
    HRESULT result;
    // Points to a string literal, which lives as long as the program, so the entry owns nothing
    // and there is nothing to free. It must not be null, because the lookup returns it without a
    // test. Long texts are split into adjacent literals that the compiler joins with nothing in
    // between: the space before a closing quote, as in "hardware " followed by "present or
    // available.", is what keeps two words apart.
    const char* text;
};

// In the order the display object has always listed them.
constexpr ResultEntry kResultTexts[] = {
    {DD_OK, "No error."},
    {DDERR_UNSUPPORTED, "Action not supported."},
    {DDERR_GENERIC, "Generic failure."},
    {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_INVALIDPARAMS, "One or more of the parameters passed to the function are incorrect."},
    {DDERR_ALREADYINITIALIZED, "This object is already initialized."},
    {DDERR_CANNOTATTACHSURFACE, "This surface can not be attached to the requested surface."},
    {DDERR_CANNOTDETACHSURFACE, "This surface can not be detached from the requested surface."},
    {DDERR_CURRENTLYNOTAVAIL, "Support is currently not available."},
    {DDERR_EXCEPTION, "An exception was encountered while performing the requested operation."},
    {DDERR_HEIGHTALIGN, "Height of rectangle provided is not a multiple of reqd alignment."},
    {DDERR_INCOMPATIBLEPRIMARY,
     "Unable to match primary surface creation request with existing primary surface."},
    {DDERR_INVALIDCAPS, "One or more of the caps bits passed to the callback are incorrect."},
    {DDERR_INVALIDCLIPLIST, "DirectDraw does not support the provided cliplist."},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode."},
    {DDERR_INVALIDOBJECT, "DirectDraw received a pointer that was an invalid DIRECTDRAW object."},
    {DDERR_INVALIDPIXELFORMAT, "The pixel format was invalid as specified."},
    {DDERR_INVALIDRECT, "Rectangle provided was invalid."},
    {DDERR_LOCKEDSURFACES, "Operation could not be carried out because one or more surfaces are locked."},
    {DDERR_NO3D, "There is no 3D present."},
    {DDERR_NOALPHAHW, "Operation could not be carried out because there is no alpha accleration hardware "
                      "present or available."},
    {DDERR_NOCLIPLIST, "No cliplist available."},
    {DDERR_NOCOLORCONVHW, "Operation could not be carried out because there is no color conversion hardware "
                          "present or available."},
    {DDERR_NOCOOPERATIVELEVELSET,
     "Create function called without DirectDraw object method SetCooperativeLevel being called."},
    {DDERR_NOCOLORKEY, "Surface doesn't currently have a color key"},
    {DDERR_NOCOLORKEYHW,
     "Operation could not be carried out because there is no hardware support of the destination color key."},
    {DDERR_NOEXCLUSIVEMODE, "Operation requires the application to have exclusive mode but the application "
                            "does not have exclusive mode."},
    {DDERR_NOFLIPHW, "Flipping visible surfaces is not supported."},
    {DDERR_NOGDI, "There is no GDI present."},
    {DDERR_NOMIRRORHW,
     "Operation could not be carried out because there is no hardware present or available."},
    {DDERR_NOTFOUND, "Requested item was not found."},
    {DDERR_NOOVERLAYHW,
     "Operation could not be carried out because there is no overlay hardware present or available."},
    {DDERR_NORASTEROPHW, "Operation could not be carried out because there is no appropriate raster op "
                         "hardware present or available."},
    {DDERR_NOROTATIONHW,
     "Operation could not be carried out because there is no rotation hardware present or available."},
    {DDERR_NOSTRETCHHW,
     "Operation could not be carried out because there is no hardware support for stretching."},
    {DDERR_NOT4BITCOLOR, "DirectDrawSurface is not in 4 bit color palette and the requested operation "
                         "requires 4 bit color palette."},
    {DDERR_NOT4BITCOLORINDEX, "DirectDrawSurface is not in 4 bit color index palette and the requested "
                              "operation requires 4 bit color index palette."},
    {DDERR_NOT8BITCOLOR,
     "DirectDrawSurface is not in 8 bit color mode and the requested operation requires 8 bit color."},
    {DDERR_NOTEXTUREHW,
     "Operation could not be carried out because there is no texture mapping hardware present or available."},
    {DDERR_NOVSYNCHW, "Operation could not be carried out because there is no hardware support for vertical "
                      "blank synchronized operations."},
    {DDERR_NOZBUFFERHW,
     "Operation could not be carried out because there is no hardware support for zbuffer blitting."},
    {DDERR_NOZOVERLAYHW, "Overlay surfaces could not be z layered based on their BltOrder because the "
                         "hardware does not support z layering of overlays."},
    {DDERR_OUTOFCAPS, "The hardware needed for the requested operation has already been allocated."},
    {DDERR_OVERLAYCANTCLIP, "The hardware does not support clipped overlays."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE, "Can only have ony color key active at one time for overlays."},
    {DDERR_PALETTEBUSY,
     "Access to this palette is being refused because the palette is already locked by another thread."},
    {DDERR_COLORKEYNOTSET, "No src color key specified for this operation."},
    {DDERR_SURFACEALREADYATTACHED,
     "This surface is already attached to the surface it is being attached to."},
    {DDERR_SURFACEALREADYDEPENDENT,
     "This surface is already a dependency of the surface it is being made a dependency of."},
    {DDERR_SURFACEBUSY,
     "Access to this surface is being refused because the surface is already locked by another thread."},
    {DDERR_SURFACEISOBSCURED, "Access to surface refused because the surface is obscured."},
    {DDERR_SURFACELOST,
     "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface "
     "object representing this surface should have Restore called on it."},
    {DDERR_SURFACENOTATTACHED, "The requested surface is not attached."},
    {DDERR_TOOBIGHEIGHT, "Height requested by DirectDraw is too large."},
    {DDERR_TOOBIGSIZE,
     "Size requested by DirectDraw is too large, but the individual height and width are OK."},
    {DDERR_TOOBIGWIDTH, "Width requested by DirectDraw is too large."},
    {DDERR_UNSUPPORTEDFORMAT, "FOURCC format requested is unsupported by DirectDraw."},
    {DDERR_UNSUPPORTEDMASK, "Bitmask in the pixel format requested is unsupported by DirectDraw."},
    {DDERR_VERTICALBLANKINPROGRESS, "Vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING, "Informs DirectDraw that the previous Blt which is transfering information to or "
                            "from this Surface is incomplete."},
    {DDERR_XALIGN, "Rectangle provided was not horizontally aligned on reqd. boundary."},
    {DDERR_INVALIDDIRECTDRAWGUID,
     "The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier."},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "A DirectDraw object representing this driver has already been created for this process."},
    {DDERR_NODIRECTDRAWHW,
     "A hardware only DirectDraw object creation was attempted but the driver did not support any hardware."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "This process already has created a primary surface."},
    {DDERR_NOEMULATION, "Software emulation not available."},
    {DDERR_REGIONTOOSMALL, "Region passed to Clipper::GetClipList is too small."},
    {DDERR_CLIPPERISUSINGHWND,
     "An attempt was made to set a cliplist for a clipper object that is already monitoring an hwnd."},
    {DDERR_NOCLIPPERATTACHED, "No clipper object attached to surface object."},
    {DDERR_NOHWND, "Clipper notification requires an HWND or no HWND has previously been set as the "
                   "CooperativeLevel HWND."},
    {DDERR_HWNDSUBCLASSED, "HWND used by DirectDraw CooperativeLevel has been subclassed, this prevents "
                           "DirectDraw from restoring state."},
    {DDERR_HWNDALREADYSET, "The CooperativeLevel HWND has already been set. It can not be reset while the "
                           "process has surfaces or palettes created."},
    {DDERR_NOPALETTEATTACHED, "No palette object attached to this surface."},
    {DDERR_NOPALETTEHW, "No hardware support for 16 or 256 color palettes."},
    {DDERR_BLTFASTCANTCLIP,
     "If a clipper object is attached to the source surface passed into a BltFast call."},
    {DDERR_NOBLTHW, "No blitter."},
    {DDERR_NODDROPSHW, "No DirectDraw ROP hardware."},
    {DDERR_OVERLAYNOTVISIBLE, "Returned when GetOverlayPosition is called on a hidden overlay."},
    {DDERR_NOOVERLAYDEST, "Returned when GetOverlayPosition is called on an overlay that UpdateOverlay has "
                          "never been called on to establish a destination."},
    {DDERR_INVALIDPOSITION,
     "Returned when the position of the overlay on the destination is no longer legal for that destination."},
    {DDERR_NOTAOVERLAYSURFACE, "Returned when an overlay member is called for a non-overlay surface."},
    {DDERR_EXCLUSIVEMODEALREADYSET,
     "An attempt was made to set the cooperative level when it was already set to exclusive."},
    {DDERR_NOTFLIPPABLE, "An attempt has been made to flip a surface that is not flippable."},
    {DDERR_CANTDUPLICATE, "Can't duplicate primary & 3D surfaces, or surfaces that are implicitly created."},
    {DDERR_NOTLOCKED, "Surface was not locked.  An attempt to unlock a surface that was not locked at all, "
                      "or by this process, has been attempted."},
    {DDERR_CANTCREATEDC, "Windows can not create any more DCs."},
    {DDERR_NODC, "No DC was ever created for this surface."},
    {DDERR_WRONGMODE, "This surface can not be restored because it was created in a different mode."},
    {DDERR_IMPLICITLYCREATED,
     "This surface can not be restored because it is an implicitly created surface."},
    {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface."},
};
// Stops the build when an entry is added or dropped without the number here being changed too. The
// count is the size of the whole array divided by the size of one entry: with a 4-byte HRESULT and
// 4-byte pointers an entry takes 8 bytes, and 728 / 8 gives 91. With 8-byte pointers padding makes
// an entry 16 bytes, and 1456 / 16 gives 91 again. Only the count is checked; a repeated code or a
// text paired with the wrong code still compiles.
static_assert(sizeof(kResultTexts) / sizeof(kResultTexts[0]) == 91);

} // namespace

// Walks the table in its listed order and leaves at the first equal code. DD_OK stands first, so
// success is answered after one comparison, while an unlisted code costs a pass over all 91
// entries; the table needs no sorting for this to work. The returned pointer refers to constant
// text with static lifetime: a caller may keep it, but must neither write through it nor free it.
const char* tDDraw::ResultText(HRESULT result) {
    for (const ResultEntry& r : kResultTexts)
        if (r.result == result)
            return r.text;
    // Reached only after every entry has been compared. The test is equality, not success or
    // failure, so even a success code other than DD_OK ends here: S_FALSE, which is 1, matches no
    // entry and gets this sentence. DDERR_NOTINITIALIZED has no entry either and gets it as well.
    // Returning a real string instead of null lets callers print the result without checking it
    // first.
    return "Unrecognized error value.";
}

// Passes the code on unchanged and returns the very pointer the lookup gives, so the same lifetime
// and the same fallback sentence apply. It neither stores the code nor shows anything itself.
// Since it holds no text of its own, a change to the table reaches callers of both methods at
// once.
const char* tDDraw::ErrorText(HRESULT result) {
    return ResultText(result);
}
