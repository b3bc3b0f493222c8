A { K 1} B { K 2 }
C overrides
"" { "" }
ÿ tail