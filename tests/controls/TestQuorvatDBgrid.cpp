/*
 * A grid is bound through a data source to an in-memory data set, so no server or database is
 * involved. The fixture fills five known records, and the tests check how fields become columns,
 * how rows are coloured, how the current record and the current row follow each other, and how an
 * edit in the model reaches the field. Dialog messages go to a recorder installed for the length
 * of each test, so a refused edit can be checked without a window.
 */
#include "controls/DataSetModel.h"
#include "controls/NumeroColumna.h"
#include "controls/QuorvatDBgrid.h"
#include "data/SClientDataSet.h"
#include "data/SDataSource.h"
#include "runtime/Exceptions.h"
#include "ui/Dialogs.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An in-memory data set of five records with labelled fields, shown by a grid.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds.Name(QStringLiteral("CdsPrueba"));
        ds.AddField(QStringLiteral("COD_CONC"), data::ftSmallint).DisplayLabel(QStringLiteral("Concepto"));
        ds.AddField(QStringLiteral("NOM_CUEN"), data::ftString, 30).DisplayLabel(QStringLiteral("Nombre Cuenta"));
        // Left without a label, so that the fall back to the field name can be tested.
        ds.AddField(QStringLiteral("VAL_TRAN"), data::ftFloat);
        ds.CreateDataSet();
        for (int i = 1; i <= 5; ++i) {
            ds.Append();
            // Record i holds i * 10, "Cuenta i" and i * 1.5, so record 4 reads 40, "Cuenta 4" and
            // 6. The expected values in the tests follow from this rule.
            ds.FieldByName(QStringLiteral("COD_CONC"))->AsInteger(i * 10);
            ds.FieldByName(QStringLiteral("NOM_CUEN"))->AsString(QStringLiteral("Cuenta %1").arg(i));
            ds.FieldByName(QStringLiteral("VAL_TRAN"))->AsFloat(i * 1.5);
            ds.Post();
        }
        // Appending leaves the data set on the fifth record; the tests expect to begin on the
        // first.
        ds.First();
        source.DataSet(&ds);
        grid.setDataSource(&source);
        grid.resize(400, 200);
        auto rec = std::make_unique<ui::RecordingDialogs>();
        // The plain pointer is taken before ownership moves to setDialogs. It is good until
        // TearDown puts the earlier dialogs back.
        messages = rec.get();
        savedDialogs = ui::setDialogs(std::move(rec));
    }
    void TearDown() override { ui::setDialogs(std::move(savedDialogs)); }

    // Rows count from 0 here while RecNo counts from 1, so record 4 is row 3.
    QString cell(int row, int col) { return grid.model()->index(row, col).data().toString(); }

    data::SClientDataSet ds;
    data::SDataSource source;
    controls::TQuorvatDBgrid grid;
    ui::RecordingDialogs* messages = nullptr;
    std::unique_ptr<ui::IDialogs> savedDialogs;
};

TEST_F(GridTest, WithoutDeclaredColumnsEveryFieldIsAColumnTitledByItsLabel) {
    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.ColumnTitle(0), QStringLiteral("Concepto"));
    EXPECT_EQ(grid.ColumnTitle(1), QStringLiteral("Nombre Cuenta"));
    EXPECT_EQ(grid.ColumnTitle(2), QStringLiteral("VAL_TRAN"));  // no label: the field name
    EXPECT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(cell(3, 1), QStringLiteral("Cuenta 4"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("10"));
    EXPECT_EQ(cell(4, 2), QStringLiteral("7.5"));

    ds.Close();
    EXPECT_EQ(grid.model()->rowCount(), 0);
}

TEST_F(GridTest, DeclaredColumnsKeepTheirOrderTitlesAndWidths) {
    // An empty title falls back to the label of the field, and without such a field to the name
    // given. The second column shows that a declared title wins over the label "Concepto".
    grid.setColumns({{QStringLiteral("NOM_CUEN"), QString(), 120},
                     {QStringLiteral("COD_CONC"), QStringLiteral("Cód."), 40},
                     {QStringLiteral("NO_EXISTE"), QString(), 64}});
    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.ColumnTitle(0), QStringLiteral("Nombre Cuenta"));
    EXPECT_EQ(grid.ColumnTitle(1), QStringLiteral("Cód."));
    EXPECT_EQ(grid.ColumnTitle(2), QStringLiteral("NO_EXISTE"));
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 120);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 40);
    EXPECT_EQ(cell(1, 0), QStringLiteral("Cuenta 2"));
    EXPECT_EQ(cell(1, 2), QString());  // a field the data set lacks shows empty
}

TEST_F(GridTest, OwnDrawingAlternatesRowColoursAndMarksTheCurrentRecord) {
    const QColor a(Qt::white), b(255, 255, 225), foco(40, 90, 200);
    // The colours set below belong to the grid's own drawing, so the default drawing is switched
    // off first.
    grid.setDefaultDrawing(false);
    grid.setColorFilaA(a);
    grid.setColorFilaB(b);
    grid.setColorFoco(foco);
    grid.show();
    ds.RecNo(3);

    const QImage img = grid.grab().toImage();
    // visualRect answers in viewport coordinates, but the picture takes in the headers too, so the
    // point is mapped to the whole grid. It lies three pixels inside the right edge, to keep clear
    // of the text.
    auto colourOfRow = [&](int row) {
        const QRect r = grid.visualRect(grid.model()->index(row, 1));
        const QPoint p = grid.viewport()->mapTo(&grid, QPoint(r.right() - 3, r.center().y()));
        return img.pixelColor(p);
    };
    // Even rows take colour A and odd rows colour B; row 2 would be A, but record 3 is current and
    // the focus colour wins.
    EXPECT_EQ(colourOfRow(0), a);
    EXPECT_EQ(colourOfRow(1), b);
    EXPECT_EQ(colourOfRow(2), foco);  // the current record
    EXPECT_EQ(colourOfRow(3), b);
    EXPECT_EQ(colourOfRow(4), a);
    EXPECT_EQ(grid.rowColor(2), foco);
    EXPECT_FALSE(grid.DefaultDrawing());
}

TEST_F(GridTest, TheGridAndTheDataSetFollowEachOther) {
    grid.show();
    ds.RecNo(4);
    // Moves in quick succession are followed within a few hundredths of a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.currentIndex().row() == 3; }, 2000));
    EXPECT_EQ(grid.model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    // The other direction is checked without waiting: choosing row 1 must move the data set to
    // record 2 at once.
    grid.setCurrentIndex(grid.model()->index(1, 0));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_CUEN"))->AsString(), QStringLiteral("Cuenta 2"));
}

TEST_F(GridTest, EditingWritesThroughTheField) {
    grid.setOptions(grid.Options() | controls::dgEditing);
    EXPECT_TRUE(grid.model()->flags(grid.model()->index(2, 1)) & Qt::ItemIsEditable);
    // Writing to row 2 first moves the data set to record 3. The browse state checked below shows
    // that the edit was also posted and not left open.
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(2, 1), QStringLiteral("Caja")));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_CUEN"))->AsString(), QStringLiteral("Caja"));
    EXPECT_EQ(ds.State(), data::dsBrowse);
    // A value the field cannot take leaves the record as it was.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(2, 0), QStringLiteral("abc")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("COD_CONC"))->AsInteger(), 30);
    EXPECT_EQ(ds.State(), data::dsBrowse);
    // Exactly one message: the accepted edit showed none, and the refused one names the offending
    // text.
    ASSERT_EQ(messages->messages.size(), 1);
    EXPECT_TRUE(messages->messages[0].contains(QStringLiteral("abc"))) << messages->messages[0].toStdString();
}

TEST_F(GridTest, NumeroColumnaFindsTheFirstColumnOfAFieldExactly) {
    // Two columns differ only in case and COD_CONC appears twice, at 0 and 3, so a search that
    // ignored case or began at the end would give another index.
    grid.setColumns({{QStringLiteral("COD_CONC")}, {QStringLiteral("nom_cuen")},
                     {QStringLiteral("NOM_CUEN")}, {QStringLiteral("COD_CONC")}});
    const struct { const char* campo; int expected; } cases[] = {
        {"COD_CONC", 0}, {"nom_cuen", 1}, {"NOM_CUEN", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(controls::NumeroColumna(grid, QString::fromLatin1(c.campo)), c.expected);
    }
    try {
        controls::NumeroColumna(grid, QStringLiteral("Cod_Conc"));
        FAIL() << "no column shows Cod_Conc";
    } catch (const rt::EListError& e) {
        // The number in the message is the column count, 4, one past the last valid index.
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (4)"));
    }

    // Default columns are the fields, in order.
    grid.setColumns({});
    EXPECT_EQ(controls::NumeroColumna(grid, QStringLiteral("VAL_TRAN")), 2);
}

} // namespace
