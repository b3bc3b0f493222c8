// Who likes whom. A faction names each other faction it has feelings about in
// ReputationWith and gives the standing (0 to 100, 50 the middle) in the key
// "Reputation" + that faction's entry name; towards the rest it holds its
// DefaultReputation, and towards itself 100.

// Standings from MaxHateReputation down are hate, up to MaxDislikeReputation
// dislike, from MinLikeReputation like and from MinLoveReputation love. A kill
// lowers the victim's faction's standing of the killer's by ChangePerKill, and
// that of every faction fond of the victim's by a share of it.
FactionSystem
{
    ChangePerKill           -2
    MaxHateReputation       20
    MaxDislikeReputation    40
    MinLikeReputation       60
    MinLoveReputation       80
    PlayerFactionName       "Players"
    NpcFactionName          "Town"
}

// The player characters and every covenant's members.
FactionPlayers
{
    Type                    Faction
    Name                    "Players"
    CanGoToWar              1
    DefaultReputation       50
    ReputationWith          FactionWilds
    ReputationFactionWilds  10
    ReputationWith          FactionBarrows
    ReputationFactionBarrows 5
    ReputationWith          FactionHollowCourt
    ReputationFactionHollowCourt 0
    ReputationWith          FactionTown
    ReputationFactionTown   75
}

// Wolves and the other beasts of the groves: they fall on anyone who walks in.
FactionWilds
{
    Type                    Faction
    Name                    "Wilds"
    CanGoToWar              1
    DefaultReputation       30
    ReputationWith          FactionPlayers
    ReputationFactionPlayers 10
    ReputationWith          FactionBarrows
    ReputationFactionBarrows 5
    ReputationWith          FactionHollowCourt
    ReputationFactionHollowCourt 5
    ReputationWith          FactionTown
    ReputationFactionTown   45
}

// The restless dead of the barrows, who serve the court below.
FactionBarrows
{
    Type                    Faction
    Name                    "Barrows"
    CanGoToWar              1
    DefaultReputation       30
    ReputationWith          FactionPlayers
    ReputationFactionPlayers 0
    ReputationWith          FactionWilds
    ReputationFactionWilds  5
    ReputationWith          FactionHollowCourt
    ReputationFactionHollowCourt 90
    ReputationWith          FactionTown
    ReputationFactionTown   45
}

// The lord of the barrows and his own.
FactionHollowCourt
{
    Type                    Faction
    Name                    "HollowCourt"
    CanGoToWar              1
    DefaultReputation       20
    ReputationWith          FactionPlayers
    ReputationFactionPlayers 0
    ReputationWith          FactionWilds
    ReputationFactionWilds  10
    ReputationWith          FactionBarrows
    ReputationFactionBarrows 85
}

// The folk of the town square keep out of every war.
FactionTown
{
    Type                    Faction
    Name                    "Town"
    CanGoToWar              0
    DefaultReputation       50
    ReputationWith          FactionPlayers
    ReputationFactionPlayers 70
}
