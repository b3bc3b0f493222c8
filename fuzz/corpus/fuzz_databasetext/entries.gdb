Weapon
{
    Type Item
    BaseOnly 1
    Damage 5
    Hit 1
    Hit 2
}
Sword { Base Weapon Damage 7 }
SwordFix overrides Sword { Base Sword K "a b" }
/* note */ Odd { Type Weapn K
 v }
