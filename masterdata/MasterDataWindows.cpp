/*
 * Fills the window registry with one factory per menu command for the master-data editors and the
 * four import windows. No window is built here: each factory is a lambda that creates its window
 * for the owner passed to it. Editors differ only in class, so a template registers them. The
 * imports share one form class and differ in table and object name, so they are driven by a small
 * array.
 */
#include "masterdata/MasterDataWindows.h"

#include "core/WindowRegistry.h"
#include "core/uBaseDataModule.h"
#include "menu/uImportData.h"
#include "masterdata/uClientInput.h"
#include "masterdata/uInputDept.h"
#include "masterdata/uInputMember.h"
#include "masterdata/uInputOperator.h"
#include "masterdata/uInputProductSpec.h"
#include "masterdata/uInputProductUnit.h"
#include "masterdata/uInputStore.h"
#include "masterdata/uInputStoreCard.h"
#include "masterdata/uInputTender.h"
#include "masterdata/uInputSupplyAndProduct.h"
#include "masterdata/uOfficeClerk.h"
#include "masterdata/uProductInput.h"
#include "masterdata/uShopInput.h"
#include "masterdata/uSupplyInput.h"
#include "masterdata/uSysCodeInput.h"
#include "masterdata/uSysVarInput.h"

namespace {
template <typename Window>
void add(const char *command)
{
    // The window type is fixed by the template argument, so the lambda captures nothing and each
    // Window needs a constructor that takes an owner.
    windows::add(QString::fromLatin1(command), [](QWidget *owner) { return new Window(owner); });
}
} // namespace

void registerMasterDataWindows()
{
    add<TfrmInputOperator>("miOperator");
    add<TfrmInputDept>("miDept");
    add<TfrmInputStore>("miInputStore");
    add<TfrmSupplyInput>("miSupply");
    add<TfrmClientInput>("miClient");
    add<TfrmOfficeClerk>("miOfficeClerk");
    add<TfrmInputProductSpec>("miProductSpec");
    add<TfrmInputProductUnit>("miProductUnit");
    add<TfrmProductInput>("miProduct");
    add<TfrmShopInput>("miShop");
    add<TfrmSysVarInput>("miSysVar");
    add<TfrmSysCodeInput>("miCode");
    add<TfrmInputMember>("miMember");
    add<TfrmInputStoreCard>("miStoreCard");
    add<TfrmInputSupplyAndProduct>("miSuppAndProd");
    add<TfrmInputTender>("miTender");

    const struct
    {
        const char *command;
        importing::Table table;
        const char *name;
    } imports[] = {{"miImportProduct", importing::Table::Products, "frmImportProduct"},
                   {"miImportSupply", importing::Table::Suppliers, "frmImportSupply"},
                   {"miImportClient", importing::Table::Customers, "frmImportClient"},
                   {"miImportMember", importing::Table::Members, "frmImportMember"}};
    for (const auto &i : imports) {
        // Copies for the lambda, which captures by value: the array is local and gone once this
        // function returns, so a captured reference to the loop entry would dangle.
        const importing::Table table = i.table;
        const QString name = QString::fromLatin1(i.name);
        windows::add(QString::fromLatin1(i.command), [table, name](QWidget *owner) {
            return new TfrmImportData(owner, std::make_unique<importing::TableImporter>(appDb(), table), name);
        });
    }
}
