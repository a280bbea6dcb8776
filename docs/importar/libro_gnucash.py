#!/usr/bin/python3
"""The interface files into a GnuCash book, and the book's trial balance.

    /usr/bin/python3 libro_gnucash.py importar LIBRO.gnucash [--codificacion cp1252] [--decimal ,] ARCHIVO...
    /usr/bin/python3 libro_gnucash.py saldos LIBRO.gnucash [--nomina DD.MM.YYYY] > saldos.csv

Runs on Debian's own Python with its GnuCash bindings (python3-gnucash, gnucash, and
libdbd-sqlite3 for a book in SQLite). `importar` creates the book when it does not exist,
creates every account the files name (its type from the account's first digit, the PUC's
classes) and adds the entries asientos.py builds: one per employee for the flat file, one
per ledger file. The split's action holds the movement's indicator (S/H or D/C); the
transaction's number says which import it came from: "nomina:" and the process date as the
file writes it ("nomina:31.10.2020"; Edit > Find... > Number finds them). The number, not the
notes: GnuCash 4.13 keeps a SQLite book's notes but does not read them back.

GnuCash keeps each split in the currency's smallest unit (COP: 0.01) as a 64-bit count:
an amount with more decimals (1E-6) is rounded half up to the cent, and every such
rounding is written to standard error ("redondeado: ...") with the file's line. A finer
unit would not hold the file's largest amounts (1E16 at 10^-6 is beyond 64 bits).

`saldos` prints one CSV line per account that has splits: its name (the file's account,
or interfaz:... for the clearing and suspense accounts), its balance (debits less
credits), and its debits and credits by indicator. quorvat-run --conciliar reads it. With
--nomina, only the transactions of that import count: the trial balance of one process date
in a book that holds others.
"""

import argparse
import decimal
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asientos  # noqa: E402  (the reader shared with the ledger-cli and Beancount recipe)

from gnucash import ACCT_TYPE_ASSET, ACCT_TYPE_EQUITY, ACCT_TYPE_EXPENSE, ACCT_TYPE_INCOME, ACCT_TYPE_LIABILITY  # noqa: E402
from gnucash import Account, GncNumeric, Session, SessionOpenMode, Split, Transaction  # noqa: E402

TIPOS = {"1": ACCT_TYPE_ASSET, "2": ACCT_TYPE_LIABILITY, "3": ACCT_TYPE_EQUITY, "4": ACCT_TYPE_INCOME,
         "5": ACCT_TYPE_EXPENSE, "6": ACCT_TYPE_EXPENSE, "7": ACCT_TYPE_EXPENSE}
CENTAVOS = 100  # the fraction of COP in GnuCash's table of currencies
NUMERO = "nomina:"  # the number of an imported transaction: NUMERO and the process date


def cuenta(libro, cop, nombre):
    """The account of that full name ("510506", "interfaz:sin-naturaleza:510506"), created
    with its parents when missing."""
    padre = libro.get_root_account()
    for parte in nombre.split(":"):
        hija = padre.lookup_by_name(parte)
        if hija is None or hija.get_parent().get_full_name() != padre.get_full_name():
            hija = Account(libro)
            hija.BeginEdit()
            hija.SetName(parte)
            hija.SetType(ACCT_TYPE_LIABILITY if nombre.startswith("interfaz:") else TIPOS.get(nombre[:1], ACCT_TYPE_LIABILITY))
            hija.SetCommodity(cop)
            padre.append_child(hija)
            hija.CommitEdit()
        padre = hija
    return padre


def centavos(valor, m):
    c = int((valor * CENTAVOS).to_integral_value(rounding=decimal.ROUND_HALF_UP))
    if decimal.Decimal(c) / CENTAVOS != valor:
        print("redondeado: %s: %s -> %s (cuenta %s, %s)" % (
            m.linea, asientos.cifra(valor), asientos.cifra(decimal.Decimal(c) / CENTAVOS), m.cuenta,
            "indicador " + m.naturaleza if m.naturaleza else "sin indicador"), file=sys.stderr)
    return c


def importar(libro_ruta, archivos, codificacion, separador):
    uri = "sqlite3://" + os.path.abspath(libro_ruta)
    # A new book is built in memory and written once, at the end, so a failure leaves no
    # file behind; an existing one takes each transaction as it is committed.
    nuevo = not os.path.exists(libro_ruta)
    sesion = Session() if nuevo else Session(uri, SessionOpenMode.SESSION_NORMAL_OPEN)
    try:
        libro = sesion.book
        cop = libro.get_table().lookup("CURRENCY", "COP")
        # The accounts in use, held open for editing until the end: GnuCash then sorts each
        # account's splits and works out its balance once, not once per transaction (which
        # grows with the account, and took minutes for a date of 100,000 movements).
        abiertas = {}
        for a in asientos.leer(archivos, codificacion, separador):
            montos = [(m, centavos(m.importe, m)) for m in a.movimientos if m.cuenta != asientos.CONTRAPARTIDA]
            resto = -sum(c for _, c in montos)  # the clearing split, of the rounded amounts
            if resto:
                montos.append((asientos.Movimiento(asientos.CONTRAPARTIDA, "", None, "diferencia del asiento", ""), resto))
            t = Transaction(libro)
            t.BeginEdit()
            t.SetCurrency(cop)
            anio, mes, dia = (int(x) for x in a.fecha.split("-"))
            t.SetDate(dia, mes, anio)
            t.SetDescription(a.descripcion)
            t.SetNum(NUMERO + a.nomina)
            for m, c in montos:
                destino = abiertas.get(m.cuenta)
                if destino is None:
                    destino = abiertas[m.cuenta] = cuenta(libro, cop, m.cuenta)
                    destino.BeginEdit()
                s = Split(libro)
                s.SetParent(t)
                s.SetAccount(destino)
                s.SetValue(GncNumeric(c, CENTAVOS))
                s.SetAmount(GncNumeric(c, CENTAVOS))
                s.SetAction(m.naturaleza)
                s.SetMemo(m.texto)
            t.CommitEdit()
        for c in abiertas.values():
            c.CommitEdit()
        if nuevo:
            # Session(uri, SESSION_NEW_STORE) of GnuCash 4.13 loads the store it has just
            # created and writes the book a second time (UNIQUE constraint failed:
            # books.guid). Begun by hand, the new store takes the book built here and
            # writes it once.
            archivo = Session()
            archivo.begin(uri, SessionOpenMode.SESSION_NEW_STORE)
            try:
                archivo.swap_data(sesion)
                archivo.save()
            finally:
                archivo.end()
    finally:
        sesion.end()


def nombre(c):
    """The account's full name with ":" between its parts, as asientos.py names it."""
    partes = []
    while c.get_parent() is not None:
        partes.insert(0, c.GetName())
        c = c.get_parent()
    return ":".join(partes)


def exacto(n):
    return decimal.Decimal(n.num()) / decimal.Decimal(n.denom())


def saldos(libro_ruta, nomina=None):
    sesion = Session("sqlite3://" + os.path.abspath(libro_ruta), SessionOpenMode.SESSION_READ_ONLY)
    try:
        print("cuenta,saldo,debitos,creditos")
        for c in sesion.book.get_root_account().get_descendants_sorted():
            debitos = creditos = saldo = decimal.Decimal(0)
            divisiones = c.GetSplitList()
            if nomina is not None:
                divisiones = [s for s in divisiones if s.GetParent().GetNum() == NUMERO + nomina]
            for s in divisiones:
                v = exacto(s.GetValue())
                saldo += v
                if s.GetAction() in ("S", "D"):
                    debitos += v
                elif s.GetAction() in ("H", "C"):
                    creditos -= v
            if divisiones:
                print("%s,%s,%s,%s" % (nombre(c), asientos.cifra(saldo), asientos.cifra(debitos),
                                       asientos.cifra(creditos)))
    finally:
        sesion.end()


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="orden", required=True)
    imp = sub.add_parser("importar")
    imp.add_argument("libro")
    imp.add_argument("--codificacion", default="utf-8")
    imp.add_argument("--decimal", default=".")
    imp.add_argument("archivos", nargs="+")
    sal = sub.add_parser("saldos")
    sal.add_argument("libro")
    sal.add_argument("--nomina", metavar="DD.MM.YYYY", help="only the transactions of the import of that process date")
    a = ap.parse_args(argv)
    if a.orden == "importar":
        importar(a.libro, a.archivos, a.codificacion, a.decimal)
    else:
        saldos(a.libro, a.nomina)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
