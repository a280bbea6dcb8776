# The JSON file's trial balance: one tab-separated line per account (field 14) and
# indicator (field 13: S debit, H credit, empty for neither) with its movements and the sum
# of their amounts (field 17; an empty amount is 0). jq 1.6 adds in IEEE doubles: exact for
# whole pesos and cents up to 15 digits, to about 16 significant digits beyond.
#   jq -r -f cuentas.jq Json_QNmPlimo_31102020.json
group_by([.CAMPO14, .CAMPO13])[]
| [.[0].CAMPO14, .[0].CAMPO13, length, (map(.CAMPO17 | if . == "" then 0 else tonumber end) | add)]
| @tsv
