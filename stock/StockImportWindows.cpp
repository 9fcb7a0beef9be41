#include "stock/StockWindows.h"

#include "core/WindowRegistry.h"
#include "core/uBaseDataModule.h"
#include "data/dm/uDM.h"
#include "menu/uImportData.h"
#include "stock/StockImport.h"

void registerStockImportWindows()
{
    windows::add(QStringLiteral("miImportStock"), [](QWidget *owner) {
        return new TfrmImportData(owner, std::make_unique<stockimport::OpeningStockImporter>(appDb(), *TfrmDM::instance()),
                                  QStringLiteral("frmImportStock"));
    });
    windows::add(QStringLiteral("miImportChecked"), [](QWidget *owner) {
        return new TfrmImportData(owner, std::make_unique<stockimport::StocktakeCountImporter>(appDb(), *TfrmDM::instance()),
                                  QStringLiteral("frmImportChecked"));
    });
}
