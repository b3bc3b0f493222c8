Weapon
{
    Type Item
    BaseOnly 1
    Damage 5
}
Sword { Base Weapon Damage 7 Hit 1 Hit 2 }
Fix overrides Sword { Damage 9 }
