import android.app.Activity;

public class Game extends Activity {
    protected void onResumed() {}
}
