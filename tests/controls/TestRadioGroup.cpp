/*
 * Exercises two small form controls: a radio group, whose index follows both the operator and the
 * code while only the operator's choice fires OnClick, and a notes panel that shows a form's title
 * in a label.
 */
#include "controls/QNotas.h"
#include "controls/RadioGroup.h"

#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

TEST(RadioGroup, ItemsIndexAndTheOperatorsChoice) {
    controls::TRadioGroup g;
    g.setObjectName(QStringLiteral("RgpTipProc"));
    g.setTitle(QStringLiteral("Tipo Proceso"));
    g.setItems({QStringLiteral("Generar Archivo Plano"), QStringLiteral("Generar JSON"), QStringLiteral("Enviar JSON")});
    g.setGeometry(0, 0, 151, 54);
    g.show();
    EXPECT_EQ(g.ItemIndex(), -1);
    g.setItemIndex(0);
    EXPECT_TRUE(g.button(0)->isChecked());

    int clicks = 0;
    QList<int> changes;
    g.OnClick = [&](QObject* s) {
        ++clicks;
        EXPECT_EQ(s, &g);
    };
    // Connected after the first setItemIndex(0), so that change is missing from the list expected
    // below.
    QObject::connect(&g, &controls::TRadioGroup::itemIndexChanged, [&](int i) { changes << i; });
    g.button(2)->click();
    EXPECT_EQ(g.ItemIndex(), 2);
    EXPECT_FALSE(g.button(0)->isChecked());
    EXPECT_TRUE(g.button(2)->isChecked());
    EXPECT_EQ(clicks, 1);

    g.setItemIndex(1);  // by code: no click event
    // Falling back to -1 counts as a change and is reported like the others.
    g.setItemIndex(7);  // outside the items: none chosen
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, (QList<int>{2, 1, -1}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(g.button(i)->isChecked());

    // The items share the box and stay inside it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(g.rect().contains(g.button(i)->geometry())) << i;
        if (i) {
            // QRect::bottom() is y + height - 1: a button at 0 with height 18 ends at 17, and a
            // neighbour at 18 passes.
            EXPECT_GE(g.button(i)->y(), g.button(i - 1)->geometry().bottom());
        }
    }
}

TEST(QNotas, ShowsTheFormsTitle) {
    controls::TQNotas n;
    n.setTituloForma(QStringLiteral("Plano Contable Velmor"));
    EXPECT_EQ(n.TituloForma(), QStringLiteral("Plano Contable Velmor"));
    EXPECT_EQ(n.findChild<QLabel*>(QStringLiteral("LTituloForma"))->text(), QStringLiteral("Plano Contable Velmor"));
}
