GameSystem {
    MaxLevel -7
    GridSize 0
    BlockTileWidth 0
    BlockTileHeight -1
    TileSize 1e38
    LevelTileWidth 2147483647
    LevelTileHeight -2147483648
    StartPosition "1e30 -1e30"
    SunriseStart 6 SunriseEnd 6 SunsetStart 18 SunsetEnd 18
    TaxPeriod 0
    TradeRouteHugeStart -5
    MinSellPercentPrice 0
    NpcDirectionSteward Sideways
    TownGatePosition "1 2"
    HardGoalEachLevel 1.5
    EasyGoalEachLevel 0.5
}
Sword { Type Item ItemLevel 2147483647 QualityExcellent Fine QualityGood Good }
Q { Type Quest QuestType nonsense RandomQuestChance 1e38 RandomEventChance -1 }
