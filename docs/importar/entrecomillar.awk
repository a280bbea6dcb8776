# Quotes every field of the interface files for hledger's CSV reader, which takes a
# quotation mark as the start or end of a quoted field and stops at one inside a field
# (an account name such as BONIFICACIÓN "MERA LIBERALIDAD"). The files are tab-separated
# and never quoted: every field is written between quotation marks, its own doubled, and
# the carriage returns that end a line are dropped.
#   awk -f entrecomillar.awk ArchivoPlano_QNmPlimo_31102020.txt | hledger -f csv:- --rules-file plano.rules balance
BEGIN { FS = OFS = "\t" }
{
  sub(/\r+$/, "")
  for (i = 1; i <= NF; i++) {
    gsub(/"/, "\"\"", $i)
    $i = "\"" $i "\""
  }
  print
}
