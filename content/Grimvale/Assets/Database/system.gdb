// The rules of the game.
GameSystem
{
    Version         "0.1"
    UsesSaveGames   1
}
