// A wizard of one page from a dialog template, as setup runs its pages: the page's title is its caption in
// the answers, the sheet's title that of the whole wizard.
#pragma once

#include "shim/prsht.h"

namespace shim::test {

class OnePageWizard {
public:
    OnePageWizard(int templateId, LPCSTR pageTitle, DLGPROC proc, LPCSTR sheetTitle)
        : page{sizeof(PROPSHEETPAGEA),
               PSP_USETITLE,
               nullptr,
               MAKEINTRESOURCEA(templateId),
               nullptr,
               pageTitle,
               proc,
               0,
               nullptr,
               nullptr},
          header{sizeof(PROPSHEETHEADERA),
                 PSH_PROPSHEETPAGE | PSH_WIZARD,
                 nullptr,
                 nullptr,
                 {nullptr},
                 sheetTitle,
                 1,
                 0,
                 &page,
                 nullptr} {}
    // The header points at the page.
    OnePageWizard(const OnePageWizard&) = delete;
    OnePageWizard& operator=(const OnePageWizard&) = delete;

    INT_PTR Run() { return PropertySheetA(&header); }

    PROPSHEETPAGEA page;
    PROPSHEETHEADERA header;
};

} // namespace shim::test
