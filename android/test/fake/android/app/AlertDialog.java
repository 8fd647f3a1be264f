package android.app;
import android.content.Context;
import android.content.DialogInterface;
public class AlertDialog implements DialogInterface {
    public static AlertDialog shown;  // the last one shown
    public CharSequence message, positive, negative;
    public DialogInterface.OnClickListener onPositive, onNegative;
    public static class Builder {
        private final AlertDialog d = new AlertDialog();
        public Builder(Context c) {}
        public Builder setMessage(CharSequence m) { d.message = m; return this; }
        public Builder setPositiveButton(CharSequence t, DialogInterface.OnClickListener l) { d.positive = t; d.onPositive = l; return this; }
        public Builder setNegativeButton(CharSequence t, DialogInterface.OnClickListener l) { d.negative = t; d.onNegative = l; return this; }
        public AlertDialog show() { shown = d; return d; }
    }
}
