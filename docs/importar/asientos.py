#!/usr/bin/env python3
"""Entries for ledger-cli or Beancount from the interface files.

    asientos.py --formato ledger|beancount [--codificacion cp1252] [--decimal ,] ARCHIVO...

Reads the flat file (ArchivoPlano_QNmPlimo_DDMMYYYY.txt: 34 fields, S debit, H credit) or
the ledger posting files (NN-Comprobantes: a title line, D debit, C credit, a bridge line
and a totals line), tab-separated and never quoted, and writes a journal on standard output:

- flat file: one entry per employee (field 19, as written) and file, its movements in file
  order;
- ledger files: one entry per file, its bridge line a posting like any other.

Every entry carries the process date as the file writes it (field 1, DD.MM.YYYY) as the
metadata "nomina", which tells one import's entries from the book's others (other periods,
other journals): `%nomina=31.10.2020` for ledger-cli, `entry_meta('nomina') = '31.10.2020'`
for bean-query.

An entry whose movements do not balance gets one more posting, to the clearing account,
with the exact difference. A movement whose indicator is neither debit nor credit (empty)
goes to a suspense account named after its own, never to the account itself. Amounts are
read exactly as written (1E16, 1E-6, 1.23456789012346E15) and written in full, so the
tools sum the file's own digits. Every posting carries its indicator as metadata
("naturaleza"). Python 3 standard library only; libro_gnucash.py uses the same reader.
"""

import argparse
import decimal
import sys
from collections import OrderedDict

CONTRAPARTIDA = "interfaz:contrapartida"
SIN_NATURALEZA = "interfaz:sin-naturaleza:"
TITULO_COMPROBANTES = "Document date"
PUENTE = " - CUENTA PUENTE"

# Beancount needs every account under one of five roots: the class is the first digit of
# the account (the PUC's classes). Any other first digit (a third party's NIT, which the
# account rule writes for SUB_CUE2 K, or a memorandum account) is filed under Pasivo.
CLASES = {"1": "Activo", "2": "Pasivo", "3": "Patrimonio", "4": "Ingresos",
          "5": "Gastos", "6": "Gastos", "7": "Gastos"}
DEBITO = {"S": 1, "H": -1, "D": 1, "C": -1}


class Movimiento:
    def __init__(self, cuenta, naturaleza, importe, texto, linea):
        self.cuenta = cuenta          # the file's account, or the suspense account
        self.naturaleza = naturaleza  # S, H, D, C or ""
        self.importe = importe        # signed: a debit adds, a credit takes away
        self.texto = texto            # field 25 (ItemTxt)
        self.linea = linea            # "file:line", for messages


class Asiento:
    def __init__(self, fecha, descripcion, nomina):
        self.fecha = fecha  # yyyy-mm-dd
        self.descripcion = descripcion
        self.nomina = nomina  # the process date as the file writes it: DD.MM.YYYY
        self.movimientos = []

    def cuadrar(self):
        """Adds the clearing posting when the movements do not sum to 0."""
        resto = sum((m.importe for m in self.movimientos), decimal.Decimal(0))
        if resto != 0:
            self.movimientos.append(Movimiento(CONTRAPARTIDA, "", -resto, "diferencia del asiento", ""))


def importe(texto, separador, donde):
    if texto == "":
        return decimal.Decimal(0)  # a movement without an amount: the summary counts it as 0
    try:
        return decimal.Decimal(texto.replace(separador, "."))
    except decimal.InvalidOperation:
        raise SystemExit("%s: el importe %r no es un número" % (donde, texto))


def fecha(texto, donde):
    partes = texto.split(".")
    if len(partes) != 3:
        raise SystemExit("%s: la fecha %r no es DD.MM.YYYY" % (donde, texto))
    return "%s-%s-%s" % (partes[2], partes[1], partes[0])


def leer(archivos, codificacion="utf-8", separador="."):
    """The entries of the files, in order."""
    asientos = OrderedDict()
    for nombre in archivos:
        with open(nombre, encoding=codificacion, newline="") as f:
            lineas = f.read().split("\r\n")
        if lineas and lineas[-1] == "":
            lineas.pop()
        comprobantes = bool(lineas) and lineas[0].startswith(TITULO_COMPROBANTES + "\t")
        for n, linea in enumerate(lineas, start=1):
            donde = "%s:%d" % (nombre, n)
            campos = linea.split("\t")
            if comprobantes and (n == 1 or campos[0] == ""):
                continue  # the title line and the totals line
            if len(campos) < 25:
                raise SystemExit("%s: %d campos, se esperaban 34 (o 25 en una línea puente)" % (donde, len(campos)))
            # Each file is one run: an employee of two files (two periods) has two entries.
            clave = nombre if comprobantes else (nombre, campos[18])
            if clave not in asientos:
                descripcion = "Comprobante " + nombre.rsplit("/", 1)[-1] if comprobantes else \
                    campos[8] + " - empleado " + campos[18]
                asientos[clave] = Asiento(fecha(campos[0], donde), descripcion, campos[0])
            naturaleza, cuenta = campos[12], campos[13]
            valor = importe(campos[16], separador, donde)
            if naturaleza in DEBITO:
                valor *= DEBITO[naturaleza]
            else:
                naturaleza, cuenta = "", SIN_NATURALEZA + cuenta
            asientos[clave].movimientos.append(Movimiento(cuenta, naturaleza, valor, campos[24], donde))
    for a in asientos.values():
        a.cuadrar()
    return list(asientos.values())


def cifra(valor, decimales=None):
    """Every digit of an exact decimal, never an exponent; with `decimales`, padded with
    zeros to that many decimals."""
    if decimales is not None:
        valor = valor.quantize(decimal.Decimal(1).scaleb(-decimales), context=decimal.Context(prec=60))
    texto = format(valor, "f")
    return texto[1:] if texto.startswith("-") and not valor else texto


def decimales(asientos):
    """The decimals of the most precise amount. Every amount of a journal is written with
    that many, so that Beancount's reports, which show a currency with the number of
    decimals its amounts most often have, show every digit of every sum."""
    return max([-m.importe.as_tuple().exponent for a in asientos for m in a.movimientos] + [0])


def escribir_ledger(asientos, out):
    d = decimales(asientos)
    for a in asientos:
        out.write("%s * %s\n" % (a.fecha.replace("-", "/"), a.descripcion))
        out.write("    ; nomina: %s\n" % a.nomina)
        for m in a.movimientos:
            out.write("    %-40s  %s COP\n" % (m.cuenta, cifra(m.importe, d)))
            if m.naturaleza:
                out.write("    ; naturaleza: %s\n" % m.naturaleza)
        out.write("\n")


def cuenta_beancount(cuenta):
    if cuenta == CONTRAPARTIDA:
        return "Pasivo:Interfaz:Contrapartida"
    if cuenta.startswith(SIN_NATURALEZA):
        return "Pasivo:Interfaz:SinNaturaleza:" + cuenta[len(SIN_NATURALEZA):]
    return CLASES.get(cuenta[:1], "Pasivo") + ":" + cuenta


def cadena(texto):
    return '"' + texto.replace("\\", "\\\\").replace('"', '\\"') + '"'


def escribir_beancount(asientos, out):
    out.write('option "title" "Interfaz de nómina"\n')
    for clave, nombre in (("assets", "Activo"), ("liabilities", "Pasivo"), ("equity", "Patrimonio"),
                          ("income", "Ingresos"), ("expenses", "Gastos")):
        out.write('option "name_%s" "%s"\n' % (clave, nombre))
    out.write('option "operating_currency" "COP"\n\n')
    if not asientos:
        return
    desde = min(a.fecha for a in asientos)
    d = decimales(asientos)
    for cuenta in sorted({cuenta_beancount(m.cuenta) for a in asientos for m in a.movimientos}):
        out.write("%s open %s COP\n" % (desde, cuenta))
    for a in asientos:
        out.write("\n%s * %s\n" % (a.fecha, cadena(a.descripcion)))
        out.write("  nomina: %s\n" % cadena(a.nomina))
        for m in a.movimientos:
            out.write("  %-40s  %s COP\n" % (cuenta_beancount(m.cuenta), cifra(m.importe, d)))
            out.write("    naturaleza: %s\n" % cadena(m.naturaleza))
            if m.texto:
                out.write("    texto: %s\n" % cadena(m.texto))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--formato", choices=("ledger", "beancount"), required=True)
    ap.add_argument("--codificacion", default="utf-8", help="utf-8 (PaginaCodigos=65001) or cp1252")
    ap.add_argument("--decimal", default=".", help="the decimal separator of the amounts (SeparadorDecimal)")
    ap.add_argument("archivos", nargs="+")
    a = ap.parse_args(argv)
    asientos = leer(a.archivos, a.codificacion, a.decimal)
    (escribir_ledger if a.formato == "ledger" else escribir_beancount)(asientos, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
